// stackvm in the page: stackvm/main.cpp whole, its main renamed so that one module holds both
// tools (main.cpp chooses by the name it is called with).
#define main stackvm_main
#include "../stackvm/main.cpp"
