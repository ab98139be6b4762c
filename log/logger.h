// Logging module: lines with time stamp, process id, source position and
// level go through a 1 MiB line buffer to one writer thread, which writes
// them to a log file "<base_path>/log/<prefix>.log" (standard error until a
// file is set). The file can be archived by day, hour or minute.
//
// Line: "[YYYY-MM-DD hh:mm:ss:mmm] [tid=<pid>] [<file base name>::<function>:<line>] <level> - <message>\n"
// Archive name: "<base_path>/log/<prefix>.<stamp>.log", stamp from the period
// that ended ("YYYYMMDD" for D, "YYYYMMDD-hh" for H, "YYYYMMDD-hhmm" for M);
// an existing archive is never replaced ("<prefix>.<stamp>(n).log" then).
//
// Results: 0 for success, else an error code (1, or the C library's code);
// complaints are printed on standard error.
//
// Order of calls: log_init; setters in any order; log_write / log_flush as
// often as needed; log_close. The module can be started again afterwards.
// Threads: log_write and log_flush may be called from any number of threads
// at once. log_init, log_close, log_set_file and log_set_rotate_cycle must not
// overlap one another or a running log_write of another thread (saveMyLog in
// MyLog.h serialises whole start-write-stop cycles). The writer thread alone
// owns and closes the output descriptor.
#pragma once

#include <sys/time.h>

#include <functional>

// Level numbers as in syslog.
enum LogLevel {
  kLogEmerg = 0,
  kLogAlert = 1,
  kLogCrit = 2,
  kLogErr = 3,
  kLogWarning = 4,
  kLogNotice = 5,
  kLogInfo = 6,
  kLogDebug = 7,
};

// Starts the module: writer thread running, output standard error, threshold
// INFO, cycle "D", unbuffered. 1 when already started.
int log_init();

// "DEBUG", "INFO", "NOTICE", "WARN", "ERR", "CRIT", "ALERT", "EMERG" as a
// prefix of the name in any case ("warning" is WARN), or exactly "LOG_DEBUG",
// "LOG_INFO", ..., "LOG_WARNING", ... Lines with a greater level are dropped.
int log_set_level(const char *name);

// Creates "<base_path>/log" (0755) when missing, with every missing folder
// above it, and opens the log file for appending (0644). On failure the
// output is standard error.
int log_set_file(const char *base_path, const char *filename_prefix);

// "D", "H", "M" or "NONE", any case.
int log_set_rotate_cycle(const char *name);

// false: every line goes to the writer thread at once; true: lines stay in
// the buffer until it is full, log_flush, a line with flushNow or log_close.
int log_set_buffered(bool flag);

// Hands the buffered lines to the writer thread (asynchronously).
int log_flush();

// Formats one line. A message longer than 2,047 bytes is cut there (on a
// UTF-8 character boundary). Returns 0, also for a dropped line; 1 when the
// module is not started or the line cannot fit the buffer.
int log_write(int level, const char *levelName, bool flushNow, const char *file,
              const char *function, int line, const char *format, ...)
    __attribute__((format(printf, 7, 8)));

// Writes everything still buffered or queued, closes the file and stops the
// writer thread (joined before return). Does nothing when not started.
void log_close();

// The clock of the module (wall time; turned into local time). An empty
// function restores gettimeofday. Meant for tests; may be set at any time.
using LogClock = std::function<struct timeval()>;
void log_set_clock(LogClock clock);
