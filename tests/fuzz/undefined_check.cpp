// The fuzz build stops at undefined behaviour: the signed overflow below
// must end the program with UndefinedBehaviorSanitizer's report.
// tests/fuzz/run.sh runs this before the targets and wants that report and
// a failing exit: a build that printed the report and went on would let a
// target with undefined behaviour in it pass.
#include <stdio.h>

int main(int argc, char** argv)
{
    (void)argv;
    // A value the compiler cannot see (argc is 1), so that the sum is made
    // at run time: the largest int, then one more.
    int sum = 0x7ffffffe + argc;
    sum += argc;
    printf("signed overflow unreported: %d\n", sum);
    return 0;
}
