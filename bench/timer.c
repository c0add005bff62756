/* Runs a command once, with its standard output sent to /dev/null, and prints
 * "<wall nanoseconds> <peak resident KiB>" of that run. A setup command, run
 * by /bin/sh before the timed run, is not timed.
 *
 *   timer 'SETUP' PROGRAM ARGS...      (SETUP may be "" for none)
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: timer 'SETUP' PROGRAM ARGS...\n");
    return 2;
  }
  if (argv[1][0] != '\0' && system(argv[1]) != 0) {
    fprintf(stderr, "timer: setup failed: %s\n", argv[1]);
    return 2;
  }
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return 2;
  long long start = now_ns();
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    dup2(null_fd, STDOUT_FILENO);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  long long elapsed = now_ns() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "timer: %s failed (status %d)\n", argv[2], status);
    return 1;
  }
  printf("%lld %ld\n", elapsed, usage.ru_maxrss);
  return 0;
}
