#pragma once
// The files a fleet operation reads besides the sensors (a profile or snapshot, a table), named in
// the operation a job's result records. A resumed run takes a job over only when its operation is
// the same, so an edited file has to change that text: each file is named with a digest of its
// contents, not only its path.
#include <string>
#include <vector>

namespace zentrel::fleet {

// A 64-bit FNV-1a digest of the bytes, as 16 hex digits: it tells an edit, it is no seal.
std::string ContentDigest(std::string_view bytes);

// " [inputs: PATH#DIGEST, ...]" for the files in that order, or "" for none; a file that cannot
// be read is named "PATH#unreadable".
std::string InputsNote(const std::vector<std::string>& files);

}  // namespace zentrel::fleet
