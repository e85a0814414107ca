// The toolkit started in the program's surroundings: a standard error that nobody reads, a
// session, accessibility or input method bus that does not answer, an X server that goes away
// while the toolkit connects, a platform that cannot start.
#pragma once

class QApplication;

namespace platform {

// Prepares the process and starts the toolkit with `argc` and `argv`, which must outlive the
// returned application object; the caller owns it. The program's name in the lines it writes is
// the last part of argv[0]. On the way:
// - first of all, standard input, output and error, where closed, are opened on /dev/null
//   (openStandardDescriptors);
// - a pipe whose reader has gone no longer ends the process (SIGPIPE is ignored);
// - the buses the toolkit dials as it starts are settled together (settleBuses): one that falls
//   silent for a second in its greeting, or breaks off after answering, is left for this run,
//   with one line that says so and what the program goes without; the toolkit's own session
//   bus connection is then made at once;
// - while the toolkit is made, a fault of an X server that went away (x11::LostDisplay) and the
//   failure of a platform that cannot start (StartMessages) each end the program with one line
//   and status 1.
QApplication *startToolkit(int &argc, char **argv);

} // namespace platform
