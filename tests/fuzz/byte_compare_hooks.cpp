// Traced comparisons of one and two bytes, made to do nothing.
//
// libFuzzer takes two things from a traced comparison: its operands, for
// the comparisons of four and eight bytes, as words to try in mutations;
// and, for every size, a value-profile feature, which counts only in runs
// with -use_value_profile. The runs here do not use value profiles, so a
// comparison of one or two bytes gives libFuzzer nothing, yet the code under
// test makes one for nearly every byte it reads: in the format menu
// target, the registry's value parser, its name escapes and the store's
// walks spent a sixth of a run's instructions in these hooks. The link sends the instrumented code's calls
// here (--wrap); the four- and eight-byte hooks stay libFuzzer's own. A run
// with -use_value_profile wants them back: build without the --wrap options
// in CMakeLists.txt.
#include <stdint.h>

extern "C" {
void __wrap___sanitizer_cov_trace_cmp1(uint8_t, uint8_t) {}
void __wrap___sanitizer_cov_trace_const_cmp1(uint8_t, uint8_t) {}
void __wrap___sanitizer_cov_trace_cmp2(uint16_t, uint16_t) {}
void __wrap___sanitizer_cov_trace_const_cmp2(uint16_t, uint16_t) {}
}
