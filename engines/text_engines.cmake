# The three rule-based text engines: personal data, leaked secrets, SQL injection.
target_sources(tolmark_engines PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dpdp_pii_sniffer.cc
  ${CMAKE_CURRENT_LIST_DIR}/secret_scanner.cc
  ${CMAKE_CURRENT_LIST_DIR}/sql_interceptor.cc
)

# Bulk scanning: the text engines' rule tables as named rule sets, applied line by line.
target_sources(tolmark_engines PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/rule_sets.cc
  ${CMAKE_CURRENT_LIST_DIR}/line_scanner.cc
)
