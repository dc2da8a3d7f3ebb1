// The system's own window classes: every program finds them registered.
#include "user/wm.h"

void RegisterSystemClasses() { RegisterScrollBarClass(); }
