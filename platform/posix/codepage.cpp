// The active ANSI code page and its tables, as the text wing keeps them.
#ifndef _WIN32
#include "platform.h"
#include "text/text.h"

int plat_code_page(plat_code_page_info* info)
{
    text_code_page_tables(info);
    return PLAT_OK;
}

int plat_lower_double_byte(unsigned char pair[2])
{
    return text_lower_double_byte(pair);
}
#endif
