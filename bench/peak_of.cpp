// Runs a program and tells its parent, on descriptor 3, the program's peak resident memory and its
// wait status ("<KiB> <status>"). A process started by a large one is charged that one's peak when
// it replaces itself with the program; started from this small one, the program is charged its own.
#include <cerrno>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 127;
    const pid_t pid = fork();
    if (pid < 0)
        return 127;
    if (pid == 0) {
        close(3);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    pid_t waited;
    do
        waited = wait4(pid, &status, 0, &usage);
    while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return 127;
    dprintf(3, "%ld %d\n", usage.ru_maxrss, status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
