#pragma once

// The fatal-error exit of the library's start-up checks.
class Debug_GP
{
public:
    using Hook = void (*)();

    // Reports a violated library check in an OK message box that names the
    // source file and line ("Error <file>:<line>"), flushes every stdio
    // stream and ends the process with exit code 1. A nested call (from a
    // hook or from the message handler) does not report again.
    [[noreturn]] static void fatalError(const char* file, int line);

    // Called before and after the report when set; the system sets neither.
    static void setReportHooks(Hook preReport, Hook postReport);

private:
    // Flushes every stdio stream and ends the process at once, without
    // running static destructors (they may belong to a host).
    [[noreturn]] static void endProcess(int exitCode);
};
