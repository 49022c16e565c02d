// The page's module: both tools in one, run as the name it is called with says.  Each run has
// a module instance of its own, so no state is carried from one run to the next.
//
// Standard input and output are devices of the module's file system when the runner gives them
// (tools-runner.js): the tools then read and write them in blocks, as they do a pipe, where the
// module's own streams would take them a byte at a time.
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int stackpoly_main(int argc, char **argv);
int stackvm_main(int argc, char **argv);

// The files that stand for standard input and output, as tools-runner.js names them.
static const char INPUT[] = "/.stdin", OUTPUT[] = "/.stdout";

int main(int argc, char **argv) {
    const int in = open(INPUT, O_RDONLY);
    if (in >= 0) {
        dup2(in, STDIN_FILENO);
        close(in);
    }
    const int out = open(OUTPUT, O_WRONLY);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        close(out);
    }
    return std::strcmp(argv[0], "stackpoly") == 0 ? stackpoly_main(argc, argv)
                                                  : stackvm_main(argc, argv);
}
