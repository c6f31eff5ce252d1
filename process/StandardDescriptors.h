// Standard input, output and error closed when the program starts (`<&-`,
// `>&-`) stay closed as far as the program can tell: otherwise the next file
// or socket it opens (the session bus's, say) takes the number and is read as
// input or written as output.
#pragma once

namespace quib {

// Puts a stand-in on each of descriptors 0, 1 and 2 that is closed: standard
// input reads as ended, standard output and error refuse every write as a
// closed descriptor does. Call first, before anything opens a file.
void holdClosedStandardDescriptors();

}  // namespace quib
