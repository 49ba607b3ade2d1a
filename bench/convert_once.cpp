// Loads one voxel text and saves it as df3, for timing a whole process: start, thread count,
// allocation, load, save and exit. Usage: voxloom_convert_once INPUT OUTPUT; exit status 0 on
// success.

#include "core/df3/df3_writer.h"
#include "core/text/voxel_text_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  voxloom::VoxelVolume volume;
  if (!voxloom::ReadVoxelText(argv[1], volume).ok()) return 1;
  return voxloom::WriteDf3(argv[2], volume).ok() ? 0 : 1;
}
