// The layout of a program: its commands in order, whatever their operands.  stackpoly's
// default form and its Horner form each lay out every program alike, and promise exact
// division at the points; --check holds a program in either layout to that promise, and any
// other program to its values alone.
#pragma once

#include <string_view>

namespace layout {

// The layouts --check tells apart.
enum class Layout { DEFAULT, HORNER, OTHER };

// The layout of a program's text, from its first command to its END line, as the machine has
// read and checked it (each line a command, a NUM's INV after it counted with the NUM, which
// is how stackpoly writes a negative operand).  An empty text is OTHER.
Layout of(std::string_view text);

} // namespace layout
