// A file the program writes for the user (the RPC files of rpc): replaced whole or left as it was.
// The bytes go to a new file of a temporary name in the target's folder, made exclusively (never
// through a link), which is then renamed over the target: a reader never sees half a file, a
// file of the name is replaced (a user who runs a command again expects that), and a symbolic link
// planted at the name is replaced itself, never followed. The file's mode is 0666 less the umask.
#ifndef PLEIADES_HOST_PROGRAM_OUTPUT_FILE_H
#define PLEIADES_HOST_PROGRAM_OUTPUT_FILE_H

#include <filesystem>
#include <stdexcept>
#include <string_view>

// A file that could not be written; what() names it and says why in the system's words.
class UnwritableFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// In: the file to make or replace, its bytes. Throws UnwritableFile when it cannot be written (its
// folder missing or closed to the user, a folder of the name, a full disk); nothing is left of the
// attempt then, and a file that was there stays as it was.
void ReplaceFile(const std::filesystem::path& target, std::string_view bytes);

#endif  // PLEIADES_HOST_PROGRAM_OUTPUT_FILE_H
