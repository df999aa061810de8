// The cost of one content-list scan whose folder is the whole disk (a slip
// in the options dialog or a stale preference): the scan's bounds keep it
// to a fixed amount of work, whatever the disk holds. Every new instance
// scans six lists at its set-up.
#include <benchmark/benchmark.h>

#include "Files/FileName_GP.h"
#include "Files/FileTypeGroupHandle_GP.h"
#include "Files/FileTypeManager_GP.h"
#include "framework/FilePopupSelector.h"

static void scanRoot(benchmark::State& state, int group)
{
    FileTypeManager_GP::init();
    FileTypeGroupHandle_GP types;
    FileTypeManager_GP::getBuiltInGroup(&types, group);
    FileName_GP root;
    root.setFolder("/");
    for (auto _ : state) {
        FilePopupSelector list(nullptr, 4000);
        list.setSource(&types, root, false, false);
        list.scan();
        benchmark::DoNotOptimize(list.getEntries().size());
        state.counters["files"] = static_cast<double>(list.getEntries().size());
        state.counters["cut"] = list.isTruncated() ? 1 : 0;
    }
}

static void BM_ScanWholeDiskForAudioFiles(benchmark::State& state)
{
    scanRoot(state, FileTypeManager_GP::kAudioGroup);
}
BENCHMARK(BM_ScanWholeDiskForAudioFiles)->Unit(benchmark::kMillisecond);

static void BM_ScanWholeDiskForAnyFile(benchmark::State& state)
{
    scanRoot(state, FileTypeManager_GP::kAllFilesGroup);
}
BENCHMARK(BM_ScanWholeDiskForAnyFile)->Unit(benchmark::kMillisecond);
