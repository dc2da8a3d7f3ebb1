// A writer that turns pages into file content on a thread of its own,
// while the program goes on drawing the next page.
#pragma once

#include <memory>

#include "print/job.h"

namespace print {

// Wraps a writer whose Page and End touch nothing of the GDI's shared
// state: Begin runs at once; each page is handed over and written
// behind the caller, at most one more waiting; End waits for the pages
// handed over, then ends the inner writer. A page that failed fails the
// next Page or End.
std::unique_ptr<Writer> WriteOnThread(std::unique_ptr<Writer> inner);

}  // namespace print
