// A file the program writes for the user (the RPC files of rpc, the refinement file of refine):
// replaced whole or left as it was. The bytes go to a new file of a temporary name in the target's
// folder, made exclusively (never through a link), flushed to the disk, then renamed over the target:
// a reader never sees half a file, and a regular file of the name is replaced (a user who runs a
// command again expects that). Anything else at the name (a symbolic link, a folder, a FIFO, a
// device) is refused and left as it is: the program never writes through a link nor replaces one.
// The file's mode is 0666 less the umask.
#ifndef PLEIADES_HOST_PROGRAM_OUTPUT_FILE_H
#define PLEIADES_HOST_PROGRAM_OUTPUT_FILE_H

#include <filesystem>
#include <stdexcept>
#include <string_view>

// A file that could not be written; what() says why in the system's words, without the file's name.
class UnwritableFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// In: the file to make or replace, its bytes. Throws UnwritableFile when it cannot be written (its
// folder missing or closed to the user, something other than a regular file at the name, a full
// disk); nothing is left of the attempt then, and what was there stays as it was.
void ReplaceFile(const std::filesystem::path& target, std::string_view bytes);

#endif  // PLEIADES_HOST_PROGRAM_OUTPUT_FILE_H
