// The readout and the send as the shell runs them, on a link a test opened: the readout into a
// new KANALKIT.CSV, closed as complete when it finished; the send of a table file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fakes/results.h"
#include "transfer/readout.h"
#include "transfer/table_files.h"
#include "transfer/upload.h"

namespace kanalkit::fakes {

inline TransferOutcome ReadIntoNewTable(CatLink& link, Window& window) {
  TableFile table;
  EXPECT_EQ(fakes::ReasonOf(table.Create()), "");
  WindowView view(window);
  const TransferOutcome outcome = ReadAllChannels(link, table, view);
  EXPECT_TRUE(table.Close(outcome.end == TransferEnd::Done));
  return outcome;
}

// Without the survey, every row is sent, as if no later row named its channel.
inline TransferOutcome SendTableFile(CatLink& link, Window& window, const std::string& path,
                                     SendRule rule = SendRule::KeepUncarried, bool survey = true) {
  InputFile file;
  EXPECT_EQ(fakes::ReasonOf(OpenTableSource(path, file)), "");
  WindowView view(window);
  return SendAllChannels(link, file, survey ? SurveyTableFile(path) : TableSurvey{}, view, rule);
}

}  // namespace kanalkit::fakes
