#pragma once

namespace voxloom {

// How the fields of a voxel text are laid out: what separates them, and whether the text may
// hold comments. The default is the window's text.
struct TextLayout {
  // False: a comma separates two fields and so does a line end, and spaces and tabs around a
  // field are skipped. True: a run of spaces, tabs and line ends separates two fields, as
  // numpy's savetxt and MATLAB's dlmwrite with a blank write them, and a comma is no separator.
  bool blankSeparated = false;
  // A # where a field may start, or after the blanks that follow a field, begins a comment
  // that runs to the line end and separates like a line end.
  bool comments = false;
};

}  // namespace voxloom
