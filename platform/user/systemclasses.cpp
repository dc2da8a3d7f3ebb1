// The system's own window classes: every program finds them registered.
#include "platform/controls.h"
#include "user/wm.h"

void RegisterSystemClasses() {
  RegisterScrollBarClass();
  RegisterControlClasses();
}
