/* Preloaded into the game by bench/report.py: appends one CLOCK_MONOTONIC timestamp (seconds) per
 * presented frame, i.e. per SDL_GL_SwapWindow call, to the file named by $MUDLARK_SWAPLOG. Each line is
 * one write(2), so a killed game loses nothing. Build: cc -O2 -shared -fPIC -o swaplog.so swaplog.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapFn)(void *);

void SDL_GL_SwapWindow(void *window) {
  static SwapFn real;
  static int fd = -2;
  if (!real) real = (SwapFn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (real) real(window);
  if (fd == -2) {
    const char *path = getenv("MUDLARK_SWAPLOG");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  if (fd < 0) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[48];
  const int n = snprintf(line, sizeof line, "%ld.%06ld\n", (long)now.tv_sec, now.tv_nsec / 1000);
  if (n > 0 && write(fd, line, (size_t)n) < 0) {
    /* a full disk only loses figures */
  }
}
