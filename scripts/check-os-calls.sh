#!/usr/bin/env bash
# Checks that the framework and the modules reach the operating system only through the
# platform layer: lists every direct system call, C library call into the system, thread
# or clock of the standard library, and system header found in their sources, and fails
# when there is one.
#   scripts/check-os-calls.sh [folder...]   (default: framework and the module folders)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then folders=("$@"); else folders=(framework ledgerlane itemhold hookwell addin Pivotrelay); fi

# Names that are only ever the system's: found as plain calls.
distinct='fork|vfork|execv|execvp|execve|execl|execlp|execle|waitpid|wait3|wait4|posix_spawnp?|dlopen|dlsym|dlclose|dlerror|getenv|secure_getenv|setenv|unsetenv|putenv|lstat|fstat|fstatat|openat|unlink|unlinkat|rmdir|chmod|fchmod|chown|fchown|pipe2?|dup2|usleep|nanosleep|clock_gettime|gettimeofday|localtime_r|gmtime_r|localtime|gmtime|mktime|popen|pclose|mmap|munmap|mprotect|socket|ioctl|fcntl|fopen|fdopen|freopen|getpid|getppid|getuid|geteuid|sched_yield|isatty|opendir|readdir|closedir|realpath|mkstemp|mkdtemp|tmpfile|sysconf|syscall|signal|sigaction|raise|pthread_[a-z_]+'
# Names that are also ordinary method or variable names: found only with the global
# qualifier (::open) or, for time, with the arguments of a clock read.
generic='open|close|read|write|pread|pwrite|stat|access|mkdir|rename|remove|kill|sleep|system|time|truncate|ftruncate|fsync|chdir|getcwd|exit|_exit|abort'
std_names='std::(thread|jthread|this_thread|getenv|system|time[[:space:]]*\(|fopen|ifstream|ofstream|fstream|chrono::(system|steady|high_resolution)_clock|filesystem::(exists|remove|remove_all|create_director(y|ies)|rename|copy|copy_file|status|symlink_status|file_size|directory_iterator|recursive_directory_iterator|temp_directory_path|current_path|last_write_time|permissions|is_regular_file|is_directory|is_symlink|canonical|weakly_canonical|read_symlink))'
headers='#[[:space:]]*include[[:space:]]*<(unistd|fcntl|dlfcn|pthread|dirent|signal|spawn|poll|semaphore|termios|pwd|grp|sched|glob|syslog|sys/[a-z_]+|linux/[a-z_]+)\.h>|#[[:space:]]*include[[:space:]]*<(thread|fstream|csignal)>'
# Drawing (cairo, pango) is the painter's alone (win/painter.h).
headers="$headers|#[[:space:]]*include[[:space:]]*<(cairo|pango)"
pattern="(^|[^.>[:alnum:]_:])(::)?($distinct)[[:space:]]*\(|(^|[^.>[:alnum:]_:])::($generic)[[:space:]]*\(|(^|[^.>[:alnum:]_:])time[[:space:]]*\([[:space:]]*(nullptr|NULL|0|&)|$std_names|$headers"

found=$(grep -rnE --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.cc' "$pattern" "${folders[@]}" 2>/dev/null |
  grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|\*)' || true)
if [ -n "$found" ]; then
  echo "Direct operating-system calls outside platform/ (use a platform function instead):" >&2
  echo "$found" >&2
  exit 1
fi
echo "no direct operating-system calls in: ${folders[*]}"

# Processes start in one place of the platform: platform/process/program.cpp (StartProgram).
spawns=$(grep -rnE --include='*.cpp' --include='*.h' '(^|[^.>[:alnum:]_:])(::)?(fork|vfork|posix_spawnp?|execv|execvp|execve|execl|execlp|execle)[[:space:]]*\(' platform 2>/dev/null |
  grep -vE '^platform/process/program\.cpp:' | grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|\*)' || true)
if [ -n "$spawns" ]; then
  echo "Processes started outside platform/process/program.cpp (use orv::StartProgram):" >&2
  echo "$spawns" >&2
  exit 1
fi
echo "processes start only in platform/process/program.cpp"
