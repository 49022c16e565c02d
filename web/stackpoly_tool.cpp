// stackpoly in the page: program.cpp whole, its main renamed so that one module holds both
// tools (main.cpp chooses by the name it is called with).
#define main stackpoly_main
#include "../program.cpp"
