// The stream edited and the modified mark, changed from the views.
#include "engine/documenttext.h"

void EditStream(RecordHandle* stream) { DocumentText.CurrentStream = stream; }

void EditMainTextStream() { EditStream(&DocumentText.MainTextHead); }

void MarkDocumentModified() { DocumentText.DocumentModified = 1; }

void MarkDocumentSaved() { DocumentText.DocumentModified = 0; }
