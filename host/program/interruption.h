// Interruption requests (Ctrl-C, termination, hang-up) end a run between scenes instead of at once,
// so every temporary folder is removed by its owner before the program exits.
#ifndef PLEIADES_HOST_PROGRAM_INTERRUPTION_H
#define PLEIADES_HOST_PROGRAM_INTERRUPTION_H

// Installs the handlers; call once, first thing in main.
void CatchInterruptions();
// True once a request has arrived.
bool Interrupted();
// The exit status for an interrupted run: 128 plus the signal's number.
int InterruptedExitStatus();

#endif  // PLEIADES_HOST_PROGRAM_INTERRUPTION_H
