// The texts of the log verdict, in table order: the first entry found in a
// piece of the log decides.
#ifndef QUILLBAY_VERDICT_TEXTS_H
#define QUILLBAY_VERDICT_TEXTS_H

#include "source_name.h"

struct verdict_text {
    int code;
    const char* text;
};

inline constexpr verdict_text VERDICT_TEXTS[] = {
    {VERDICT_EDIT, "? e"},
    {VERDICT_STOPPED, "? x"},
    {VERDICT_STOPPED, "! Emergency stop."},
    {VERDICT_STOPPED, "No pages of output."},
    {VERDICT_RUN_AGAIN, "LaTeX Warning: Label(s) may have changed."},
    // Other requests for another run, all printed at the end of the
    // document, so that they never hide an earlier "? e" or stop. Below the
    // label row, so that every older row keeps its precedence. Requests that
    // can stay in a log for ever ("There were undefined references.") or
    // that stand in the middle of a document (longtable's "Table widths
    // have changed. Rerun LaTeX.") are left out: the first would make the
    // editor's loop endless, the second would beat a later "? e".
    {VERDICT_RUN_AGAIN, "Citation(s) may have changed."},   // natbib
    {VERDICT_RUN_AGAIN, "Rerun to get"},   // LaTeX, rerunfilecheck, hyperref
    {VERDICT_RUN_AGAIN, "has changed. Rerun."},   // rerunfilecheck, short form
};
enum { VERDICT_COUNT = sizeof VERDICT_TEXTS / sizeof VERDICT_TEXTS[0] };

#endif
