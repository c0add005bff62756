/* The floor of a run's input and output: the system calls that a run of
 * tamor on DIR has to make, with none of its logic. It writes the same number
 * of screen lines, reads the three host files, posts POSTS texts of LENGTH
 * bytes to mess.ext and messpnt.ext as every post must (open, length and
 * check, write, close; open, check, read Count, write the entry and Count,
 * close: the check of each descriptor written through is the fstat that
 * tells a file of one name, kind and mode), and writes the run log once at
 * the end.
 *
 *   floor DIR POSTS LENGTH
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static char path_buf[4096];

static const char *in_dir(const char *dir, const char *name) {
  snprintf(path_buf, sizeof path_buf, "%s/%s", dir, name);
  return path_buf;
}

static void die(const char *what) {
  perror(what);
  exit(1);
}

static void line(const char *text) {
  if (write(STDOUT_FILENO, text, strlen(text)) < 0) die("write");
}

/* Opens an existing file for reading and writing, creating it when missing. */
static int open_host(const char *path) {
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) die(path);
  return fd;
}

/* Reads a whole file in blocks of 64 KiB. */
static void read_host(const char *path, size_t first) {
  static unsigned char block[64 * 1024];
  int fd = open_host(path);
  off_t at = 0;
  size_t want = first;
  for (;;) {
    ssize_t got = pread(fd, block, want, at);
    if (got < 0) die("pread");
    at += got;
    if ((size_t)got < want || want < sizeof block) break;
  }
  close(fd);
}

static void post(const char *mess, const char *messpnt, const unsigned char *text, size_t n,
                 int race) {
  int fd = open_host(mess);
  struct stat st;
  if (fstat(fd, &st) != 0) die("fstat");
  off_t length = st.st_size;
  if (pwrite(fd, text, n, length) != (ssize_t)n) die("pwrite");
  if (close(fd) != 0) die("close");
  if (length == 0) unlink(messpnt);
  fd = open_host(messpnt);
  if (fstat(fd, &st) != 0) die("fstat");
  unsigned char count_bytes[2] = {0, 0};
  if (length != 0 && pread(fd, count_bytes, 2, 0) < 0) die("pread");
  int count = count_bytes[0] | (count_bytes[1] << 8);
  long position = (long)length + 1;
  unsigned char entry[8] = {(unsigned char)race,
                            0,
                            (unsigned char)position,
                            (unsigned char)(position >> 8),
                            (unsigned char)(position >> 16),
                            (unsigned char)(position >> 24),
                            (unsigned char)n,
                            (unsigned char)(n >> 8)};
  if (pwrite(fd, entry, 8, (off_t)count * 8 + 2) != 8) die("pwrite");
  ++count;
  count_bytes[0] = (unsigned char)count;
  count_bytes[1] = (unsigned char)(count >> 8);
  if (pwrite(fd, count_bytes, 2, 0) != 2) die("pwrite");
  if (close(fd) != 0) die("close");
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: floor DIR POSTS LENGTH\n");
    return 2;
  }
  const char *dir = argv[1];
  int posts = atoi(argv[2]);
  size_t length = (size_t)atoi(argv[3]);

  unlink(in_dir(dir, "tamor.log"));
  int log_fd = open(in_dir(dir, "tamor.log"), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (log_fd < 0) die("tamor.log");
  for (int i = 0; i < 7; ++i) line("--------------------------------------------------------\n");
  time_t t = time(NULL);
  struct tm local;
  localtime_r(&t, &local);
  line(" \n");

  int probe = open(in_dir(dir, "JGCONFIG.HST"), O_RDONLY | O_CLOEXEC);
  if (probe < 0) die("JGCONFIG.HST");
  struct stat st;
  if (fstat(probe, &st) != 0) die("fstat");
  close(probe);
  read_host(in_dir(dir, "JGCONFIG.HST"), 32);
  line(" Digesting UFO.HST\n");
  read_host(in_dir(dir, "UFO.HST"), 64 * 1024);
  line(" Digesting SHIPXY.HST\n");
  read_host(in_dir(dir, "SHIPXY.HST"), 4000);
  line(" Figuring out visibility\n");
  line(" Logging table\n");
  line(" Processing messages\n");

  char mess[4096], messpnt[4096];
  snprintf(mess, sizeof mess, "%s/mess.ext", dir);
  snprintf(messpnt, sizeof messpnt, "%s/messpnt.ext", dir);
  unsigned char *text = malloc(length);
  if (text == NULL) die("malloc");
  memset(text, 'M', length);
  for (int k = 0; k < posts; ++k) post(mess, messpnt, text, length, k % 11 + 1);

  line(" \n");
  line("---------------------------------------------------------\n");
  static char log_text[7000];
  memset(log_text, ' ', sizeof log_text);
  if (pwrite(log_fd, log_text, sizeof log_text, 0) != (ssize_t)sizeof log_text) die("pwrite");
  if (close(log_fd) != 0) die("close");
  free(text);
  return 0;
}
