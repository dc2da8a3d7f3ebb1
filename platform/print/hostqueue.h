// Ports that name a host print queue, and handing a job file to it.
#pragma once

#include <string>

namespace print {

// "LPT1:" to "LPT4:", "COM1:" to "COM4:", "PRN:" name the host's default
// queue (queue empty); any other "name:" of two or more letters, digits,
// '_', '-' or '.' names the host queue "name". False for anything else
// (a file name, "FILE:").
bool QueueOfPort(const std::string& port, std::string& queue);
// The host's spooler program (lp, else lpr) on PATH; empty when none.
std::string FindSpooler();
// Runs the spooler on file (an absolute path) and waits for it; true when
// it took the job.
bool SpoolFile(const std::string& spooler, const std::string& queue, const std::string& title,
               const std::string& file);

}  // namespace print
