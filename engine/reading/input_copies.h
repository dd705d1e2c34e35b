// Inputs that the readers cannot take as they are. The readers read a file again from its start
// and fetch records by their offsets, so an input that can be read only once (a pipe, a FIFO, a
// socket, a terminal, standard input) is copied, as it is read, into this run's copy of it
// ("$<pid>input<n>tmp.1$" in the working folder); so is an input whose first bytes say it is
// compressed (decompressed on the way) or UTF-16 or UTF-32 text (converted to UTF-8). Every
// reader then reads the copy, while every text keeps showing the input's name. A plain file of
// the file system is read where it is, as it always was, and nothing of it is copied.
#pragma once

namespace morvane {

struct RunState;

// Makes input `file` (1 or 2) readable as told above, and notes what it is (InputFileState's
// coding, read_from_copy). A name that cannot be opened, or a folder, is left to the readers,
// which report it as before. A damaged compressed input ("corrupt gzip data in NAME at byte N"),
// invalid UTF-16 or UTF-32, a compressed input in a build without decompressors, and a copy that
// cannot be written are HostFailures.
void prepare_input(RunState& state, int file);
// prepare_input for both inputs. Two files of the file system that both need decoding are
// decoded at the same time, file 2 on a second thread; a failure of either ends the other.
void prepare_inputs(RunState& state);

}  // namespace morvane
