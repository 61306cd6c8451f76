// Running the engine: the edit commands that report a TeX error back
// through tavlet, the run in the source file's directory, and the verdict
// of its log.
#ifndef RAVICK_ENGINE_RUN_H
#define RAVICK_ENGINE_RUN_H

#include "messages.h"
#include "mbtext.h"
#include "source_name.h"

// The edit commands that the engines run on the answer e, TEXEDIT and
// MIKTEX_EDITOR, in this order.
enum { EDIT_HOOK_TEXEDIT, EDIT_HOOK_MIKTEX, EDIT_HOOK_COUNT };

// Builds "TEXEDIT=\"<macro dir>\tools\tavlet\" %s %d" and
// "MIKTEX_EDITOR=\"<macro dir>\tools\tavlet\" \"%f\" %l" from the status
// file path; with KSH_NEC_WIN95 present every backslash of the values
// becomes '/', for a Unix-like shell. Fails with "Failed to find
// dyndata.ini." when the status file cannot be located or either
// assignment would not fit; both are empty then.
ravick_message build_edit_hooks(char assignments[EDIT_HOOK_COUNT][TEXT_SIZE]);

// Puts both assignments into the environment, switches to the directory of
// the source name (forward slashes; no switch without a '/'), runs the
// engine with argv (ending with NULL), waits for it and switches back.
// Fails silently when the directory cannot be entered, or with the message
// of the start failure.
ravick_message run_engine(const char assignments[EDIT_HOOK_COUNT][TEXT_SIZE],
                          const char* const* argv, char source_name_text[TEXT_SIZE]);

// The run result once the engine has run: 0 without a source name, else
// the log verdict of the source (its slashes turned back first).
int run_verdict(source_name* source);

#endif
