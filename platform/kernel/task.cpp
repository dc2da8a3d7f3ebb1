// The current task: the program's own instance, or the instance of a
// stand-in task while that task's code runs (its entry, or a procedure of
// one of its windows). Stand-in tasks share the process, so the task that
// runs is what the caller says it is.
#include "platform/program.h"

namespace {

HTASK g_running = 0;  // 0: the program itself

// Asked at every delivery of a message: the program's handle does not
// change once made, so it is looked up once.
HTASK ProgramTask() {
  static HTASK program = 0;
  if (!program) program = HTASK(ProgramInstance());
  return program;
}

}  // namespace

HTASK GetCurrentTask() { return g_running ? g_running : ProgramTask(); }

HTASK SetCurrentTask(HTASK task) {
  HTASK previous = GetCurrentTask();
  g_running = task == ProgramTask() ? 0 : task;
  return previous;
}
