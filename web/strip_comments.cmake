# Copies the JavaScript file IN to OUT without its lines that hold a comment alone (those that
# start with "//"), which the browser need not load: the page's build for size.
# Usage: cmake -DIN=FILE -DOUT=FILE -P strip_comments.cmake
file(READ "${IN}" text)
string(REGEX REPLACE "^[ \t]*//[^\n]*\n" "" text "${text}")
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "${text}")
file(WRITE "${OUT}" "${text}")
