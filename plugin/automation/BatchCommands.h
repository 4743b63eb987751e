// The plug-in's batch-sequence commands: one process-wide instance per
// command class, registered with the host by the init callback.
#pragma once

// Registers every batch command with the host, in the host's order.
// Answers true when all were registered.
bool RegisterBatchCommands();

// One registration per command; each answers true when its handler was
// registered.
bool RegisterSplitCommand();
bool RegisterMergeCommand();
bool RegisterExtractPackageCommand();
bool RegisterMergeFoldersCommand();
bool RegisterMergeControlFileCommand();
bool RegisterMergeSimilarCommand();
bool RegisterDeletePagesCommand();
bool RegisterRenameFileCommand();
bool RegisterDeletePagesBySearchCommand();
bool RegisterExtractPagesBySearchCommand();
bool RegisterDividePagesCommand();
bool RegisterSeparatePagesBySizeCommand();
bool RegisterFindDuplicatePagesCommand();
