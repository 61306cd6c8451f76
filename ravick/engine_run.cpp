#include "engine_run.h"

#include <string.h>

#include "platform.h"
#include "status_file.h"

// Engines of one distribution run the command in TEXEDIT on the answer e,
// with %s for the file and %d for the line; those of another ignore TEXEDIT
// and run the command in MIKTEX_EDITOR, with %f and %l. Both point at
// tavlet in the tools folder, quoted, after the macro directory's last
// backslash.
struct edit_hook {
    const char* prefix;   // the name, '=' and the opening quote
    const char* tail;
};
static const edit_hook EDIT_HOOKS[EDIT_HOOK_COUNT] = {
    {"TEXEDIT=\"", "tools\\tavlet\" %s %d"},
    {"MIKTEX_EDITOR=\"", "tools\\tavlet\" \"%f\" %l"},
};
static const char UNIX_SHELL_VARIABLE[] = "KSH_NEC_WIN95";

ravick_message build_edit_hooks(char assignments[EDIT_HOOK_COUNT][TEXT_SIZE])
{
    for (int i = 0; i < EDIT_HOOK_COUNT; ++i)
        assignments[i][0] = '\0';
    // The locator fills a text of its own: written straight behind the
    // prefix, a long macro directory would run past the assignment.
    char status_path[TEXT_SIZE];
    if (!locate_status_file(status_path))
        return MSG_NO_STATUS_FILE;
    char* separator = mb_find_last(status_path, '\\');
    if (separator == NULL)
        return MSG_NO_STATUS_FILE;
    separator[1] = '\0';
    const bool unix_shell = plat_env_present(UNIX_SHELL_VARIABLE);
    for (int i = 0; i < EDIT_HOOK_COUNT; ++i) {
        char* assignment = assignments[i];
        if (!mb_copy(assignment, TEXT_SIZE, EDIT_HOOKS[i].prefix) ||
            !mb_append(assignment, TEXT_SIZE, status_path) ||
            !mb_append(assignment, TEXT_SIZE, EDIT_HOOKS[i].tail)) {
            // Neither is set when one does not fit: with only one of them
            // the answer e would go unrecorded under the other engines.
            for (int j = 0; j < EDIT_HOOK_COUNT; ++j)
                assignments[j][0] = '\0';
            return MSG_NO_STATUS_FILE;
        }
        if (unix_shell)
            mb_convert_slashes(assignment + strlen(EDIT_HOOKS[i].prefix), true);
    }
    return MSG_NONE;
}

ravick_message run_engine(const char assignments[EDIT_HOOK_COUNT][TEXT_SIZE],
                          const char* const* argv, char source_name_text[TEXT_SIZE])
{
    for (int i = 0; i < EDIT_HOOK_COUNT; ++i)
        plat_env_put(assignments[i]);

    // The engine writes its log into its current directory: the source
    // file's directory, the text before the source name's last '/'.
    char saved_dir[TEXT_SIZE];
    char* separator = mb_find_last(source_name_text, '/');
    if (separator != NULL) {
        if (plat_current_dir(saved_dir, sizeof saved_dir) != PLAT_OK)
            return MSG_SILENT;
        *separator = '\0';
        int status = plat_set_current_dir(source_name_text);
        *separator = '/';
        if (status != PLAT_OK)
            return MSG_SILENT;
    }

    int status = plat_spawn_wait(argv[0], argv);
    if (separator != NULL)
        plat_set_current_dir(saved_dir);
    return status == PLAT_OK ? MSG_NONE : spawn_failure_message(status);
}

int run_verdict(source_name* source)
{
    if (source->name[0] == '\0')
        return VERDICT_CLEAN;
    mb_convert_slashes(source->name, false);
    return log_verdict(source);
}
