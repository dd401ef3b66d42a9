/*
 * Sets the demonstration's SQL, secret and PII steps to lambdas that build a fresh engine on each
 * call and return its verdict or finding count for the fixed samples.
 */
#include "app/demo_samples.h"
#include "engines/dpdp_pii_sniffer.h"
#include "engines/secret_scanner.h"
#include "engines/sql_interceptor.h"

namespace tolmark::app {

void add_text_engine_demo_steps(DemoSteps& steps) {
  steps.sql_verdict = [] { return engines::SqlInterceptor().inspect(kDemoSqlQuery); };
  steps.secret_finding_count = [] { return engines::SecretScanner().scan(kDemoSecretCode).size(); };
  steps.pii_finding_count = [] { return engines::DpdpPiiSniffer().scan(kDemoPiiText).size(); };
}

}  // namespace tolmark::app
