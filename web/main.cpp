// The page's module: both tools in one, run as the name it is called with says.  Each run has
// a module instance of its own, so no state is carried from one run to the next.
#include <cstring>

int stackpoly_main(int argc, char **argv);
int stackvm_main(int argc, char **argv);

int main(int argc, char **argv) {
    return std::strcmp(argv[0], "stackpoly") == 0 ? stackpoly_main(argc, argv)
                                                  : stackvm_main(argc, argv);
}
