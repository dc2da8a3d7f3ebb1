// Field validation of the dialogs: the current list of FieldValidator
// records (fixed local blocks) and the checks run on Tab, Enter, clicks and
// spin steps.
#include <cstring>

#include "engine/errors.h"
#include "engine/pools.h"
#include "platform/memory.h"
#include "shell/dialogs.h"

namespace {

// Keeps one linked list of field checks and runs those that fit the focused control or a trigger
// id. Records are zeroed, filled in and appended, then looked up by window handle until
// FreeFieldValidators empties the list. ValidateField walks the list by focus and then by trigger,
// calling the matching record's validator pointer.
struct ValidatorListState {
  FieldValidator* Head = nullptr;
};
ValidatorListState Validators;

}  // namespace

FieldValidator* NewFieldValidator() {
  HLOCAL block = NearAlloc(sizeof(FieldValidator));
  if (!block) {
    ReportOutOfMemory(15);
    return nullptr;
  }
  auto* record = static_cast<FieldValidator*>(LocalLock(block));
  std::memset(record, 0, sizeof *record);
  // Set after the memset, which would wipe it. The block stays locked until FreeFieldValidators
  // uses this handle, so the list can link plain pointers.
  record->block = block;
  return record;
}

// Appends at the tail, so of two records matching the same field or trigger, the one added first
// is used.
void AddFieldValidator(FieldValidator* record) {
  if (!record) return;
  record->next = nullptr;
  FieldValidator** link = &Validators.Head;
  while (*link) link = &(*link)->next;
  *link = record;
}

FieldValidator* AddIntegerValidator(HWND dialog, int fieldId, short minimum, short maximum, BYTE flags) {
  FieldValidator* record = NewFieldValidator();
  if (!record) return nullptr;
  record->flags = flags;
  record->field = GetDlgItem(dialog, fieldId);
  record->validator = ValidateIntegerField;
  record->minimum = minimum;
  record->maximum = maximum;
  AddFieldValidator(record);
  return record;
}

void FreeFieldValidators() {
  FieldValidator* record = Validators.Head;
  Validators.Head = nullptr;
  while (record) {
    // Both values live inside the block, so they are read before it is freed.
    FieldValidator* next = record->next;
    HLOCAL block = record->block;
    LocalUnlock(block);
    LocalFree(block);
    record = next;
  }
}

FieldValidator* FindFieldValidator(HWND dialog, int controlId) {
  HWND field = GetDlgItem(dialog, controlId);
  // A record whose control was not found holds a null field and would match a null handle.
  if (!field) return nullptr;
  for (FieldValidator* r = Validators.Head; r; r = r->next)
    if (r->field == field) return r;
  return nullptr;
}

// An invalid focused field settles the answer; a valid one, or none, lets the first record whose
// unit equals triggerId decide instead.
int ValidateField(HWND focus, int* result, WORD triggerId) {
  int answer = kFieldValid;
  bool ended = false;
  for (FieldValidator* r = Validators.Head; r; r = r->next) {
    if ((r->flags & kValidateByTrigger) || r->field != focus || !focus || !r->validator) continue;
    if (r->validator(r, triggerId) == kFieldInvalid) {
      answer = kFieldInvalid;
      ended = true;
    }
    break;
  }
  if (!ended) {
    for (FieldValidator* r = Validators.Head; r; r = r->next) {
      if (!(r->flags & kValidateByTrigger) || r->unit != triggerId || !r->validator) continue;
      answer = r->validator(r, triggerId);
      break;
    }
  }
  if (result) *result = answer;
  return answer;
}

// Empty or non-numeric text leaves translated FALSE and counts as invalid. Limits are widened
// through WORD, so a maximum stored as short -25536 admits values up to 40000.
int ValidateIntegerField(FieldValidator* record, WORD) {
  BOOL translated = FALSE;
  HWND dialog = GetParent(record->field);
  UINT value = GetDlgItemInt(dialog, GetDlgCtrlID(record->field), &translated, FALSE);
  // Compared unsigned: no field has a negative minimum.
  if (translated && value >= UINT(WORD(record->minimum)) && value <= UINT(WORD(record->maximum))) return kFieldValid;
  return kFieldInvalid;
}
