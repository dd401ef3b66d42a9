// The functions of libxlsxwriter, opened when a workbook is first written or asked for
// (base/shared_library.h): the calls in namespace tolmark::report go through the variables
// declared here. Private to report/.
#ifndef TOLMARK_REPORT_XLSXWRITER_FUNCTIONS_H_
#define TOLMARK_REPORT_XLSXWRITER_FUNCTIONS_H_

#include <xlsxwriter.h>

#include "base/shared_library.h"

namespace tolmark::report {

#define TOLMARK_XLSXWRITER_FUNCTIONS(F) \
  F(format_set_bold)                    \
  F(lxw_strerror)                       \
  F(workbook_add_format)                \
  F(workbook_add_worksheet)             \
  F(workbook_close)                     \
  F(workbook_new_opt)                   \
  F(worksheet_autofilter)               \
  F(worksheet_freeze_panes)             \
  F(worksheet_set_column)               \
  F(worksheet_write_boolean)            \
  F(worksheet_write_number)             \
  F(worksheet_write_string)
TOLMARK_XLSXWRITER_FUNCTIONS(TOLMARK_SHARED_FUNCTION)

}  // namespace tolmark::report

#endif  // TOLMARK_REPORT_XLSXWRITER_FUNCTIONS_H_
