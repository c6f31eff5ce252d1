// quib-console --json: one JSON object per line in each direction.
//
// Input lines:
//   {"from": NAME, "text": TEXT}   contact NAME sends TEXT (a new NAME becomes a contact)
//   {"command": "restore"}         Restore Original Nickname
//   {"command": "clear"}           Clear
//   {"command": "mute", "contact": NAME}     stop answering NAME, matched by its
//                                  name or address without regard to case,
//                                  and keep it so in the settings file
//   {"command": "unmute", "contact": NAME}   take every muted name that is NAME
//                                  (case aside) off the list, and out of the file
// Blank lines (nothing but spaces, tabs and CR) are skipped. A line ending in
// CR LF is read without the CR. Anything else gives exactly one error event
// and changes nothing: not JSON (invalid UTF-8 and a raw NUL byte included),
// not an object, a field missing, unknown or given twice, a value that is not
// a string, a NAME that is empty or holds U+0000, "command" beside another
// field ("contact" beside "mute" and "unmute" alone; a mute or unmute without
// it), an unknown command, a line longer than 1 MiB (1048576 bytes, not
// counting its line break; it is skipped unread). An error message quotes at
// most 40 bytes of the input, whatever the error (the JSON library's own
// about a token it was reading, such as a number of a million digits, too).
//
// Strings are read as the JSON library decodes them, with one exception: a
// lone surrogate escape (\ud800 not followed by a low one, \udc00 not after a
// high one), which JSON parsers commonly refuse, is read as U+FFFD.
//
// Output lines, compact, keys in this order, sent after each input line
// (whenever no complete further line is already waiting to be read), as far
// as standard output takes them at once: the program never waits for its
// reader while it has input to read or a Restore to carry out.
//   {"event":"nickname","text":T}          the nickname was set to T
//   {"event":"status","code":C}            the status was set to C (34 Away, 2 Online)
//   {"event":"typed","text":T}             the conversation window's input box now holds T
//   {"event":"said","to":NAME,"text":T}    its Send button sent T to NAME as the user
//   {"event":"sent","to":NAME,"header":H,"text":T}   Quib sent T with header H to NAME
//   {"event":"log","line":L}               L was appended to the reply log
//   {"event":"skipped","from":NAME,"reason":R}   a rule, a row of the user's or the away
//                                          message would have answered NAME, but
//                                          Quib held the text back; R is "loop" when
//                                          it is one of Quib's recent replies in that
//                                          conversation come back (blanks at either
//                                          end aside), or a row of the user's sent
//                                          there twice already; "muted" when the
//                                          sender is on the mute list; "not-listed"
//                                          when there is
//                                          an answer-only list without it;
//                                          "quiet-hours" inside the quiet hours;
//                                          "once-per" when it was answered within the
//                                          once-per period (or, for the away message,
//                                          away-once-per). The first that holds, in
//                                          this order.
//   {"event":"muted","contact":NAME}       after a mute command: NAME is muted and
//                                          saved (also when it was muted already)
//   {"event":"unmuted","contact":NAME}     after an unmute command, likewise
//   {"event":"cleared"}                    the reply log was emptied; one per clear
//                                          command, also when it was empty already
//   {"event":"mood","level":N,"redrawn":B[,"word":W,"caption":C,"fillTop":Y,"color":[R,G,B]]}
//                                          a level was stored, or the bar first drawn;
//                                          the drawing keys only when the redraw drew
//   {"event":"error","message":M}          the input line was not understood, or its
//                                          text could not be delivered (on a real
//                                          messenger the contacts type for themselves),
//                                          or a mute or unmute could not be saved
//                                          (it applies all the same, and muted or
//                                          unmuted follows), had a name the file
//                                          cannot hold (a comma, a control
//                                          character) or no file to be saved in
// Start-up prints nickname, status, then typed and said for each greeting line
// (nothing of them without a conversation window), then the first mood. Each
// answered message prints sent, log, mood, as far as each step succeeded. A
// failed call prints nothing of its own. Texts leave as well-formed UTF-8: a
// lone surrogate leaves as U+FFFD, and so does each maximal ill-formed subpart
// of the bytes an error message quotes.
//
// The end. At the end of input the program ends once all of its output is
// written, exit code 0. A failed Restore Original Nickname ends it as a failed
// start-up does: what it did is printed, then one line of error on standard
// error, exit code 1. So does standard input that cannot be read. A closed
// standard input (`<&-`) is an input that has ended; a closed standard output
// refuses every write.
// Output is given up, with one line on standard error and exit code 1, when a
// write fails (a full disk, a closed output, a broken pipe: SIGPIPE is
// ignored, so a reader that went away is "could not write to standard output:
// Broken pipe") or when more than 16 MiB (16777216 bytes) wait unwritten
// ("standard output is not being read: ..."; a regular file takes everything
// at once). A contact's message longer than 1 MiB of UTF-8 is dropped with
// an error event ("a message from NAME was dropped: ...") and not answered. Before it ends, a Restore asked
// for in the input it has not handled (read already, or there to be read at
// once) is carried out, and said so on standard error ("Restore Original
// Nickname was carried out before the end").
// SIGINT, SIGTERM and SIGHUP end the program at once, as Exit ends the window
// (SIGHUP only without a settings file; with one, it reads the file again):
// nothing is restored (the next start takes the tag off); exit code 0, or 1
// when some output was left unwritten ("ended with N bytes of standard output
// not written").
//
// The reading and the writing are declared apart, each with its own file.
#pragma once

#include "console/JsonEvents.h"
#include "console/JsonInput.h"
