// The current task: the program's own instance, or the instance of a
// stand-in task while that task's code runs (its entry, or a procedure of
// one of its windows). Stand-in tasks share the process, so the task that
// runs is what the caller says it is.
#include "platform/program.h"

namespace {

HTASK g_running = 0;  // 0: the program itself

}  // namespace

HTASK GetCurrentTask() { return g_running ? g_running : HTASK(ProgramInstance()); }

HTASK SetCurrentTask(HTASK task) {
  HTASK previous = GetCurrentTask();
  g_running = task == HTASK(ProgramInstance()) ? 0 : task;
  return previous;
}
