// Runs before the game starts in the page:
//
// - The saved progress lives in the browser's IndexedDB, mirrored into a
//   folder of the in-memory file system (IDBFS). The folder is filled from
//   IndexedDB before the game's main runs; Module.tapwaySync writes it back
//   (after every save, and when the page is hidden or left).
// - The game's data comes in packages the page fetches (tools/web/bundle.py
//   makes them): main waits for those the page lists in
//   Module.tapwayFirstData (promises of their bytes); later ones are
//   unpacked with Module.tapwayUnpack as they come.
Module.tapwayStoreDir = '/progress';
Module.tapwayStore = 'loading';
Module.tapwaySyncs = 0;  // syncs finished, for the page's tests
Module.tapwaySyncing = false;

// A package's files into the file system: a 4-byte little-endian length,
// that much JSON ([[path, size], ...]), then the files' bytes in order. The
// files keep views of the package's bytes (no copy).
Module.tapwayUnpack = function (buffer) {
  var bytes = new Uint8Array(buffer);
  var headerSize = new DataView(buffer).getUint32(0, true);
  var list = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + headerSize)));
  var at = 4 + headerSize;
  list.forEach(function (entry) {
    var path = entry[0], size = entry[1];
    var slash = path.lastIndexOf('/');
    FS.mkdirTree(path.substring(0, slash));
    FS.createDataFile(path.substring(0, slash), path.substring(slash + 1), bytes.subarray(at, at + size), true, true, true);
    at += size;
  });
};

// While the code still downloads: main waits for the first packages too.
// Their files are written once the runtime's memory exists (preRun).
var tapwayFirstBytes = [];
Module.preInit = Module.preInit || [];
Module.preInit.push(function () {
  (Module.tapwayFirstData || []).forEach(function (data, i) {
    var id = 'tapway-data-' + i;
    addRunDependency(id);
    data.then(function (buffer) {
      tapwayFirstBytes[i] = buffer;
      removeRunDependency(id);
    });
  });
});

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  tapwayFirstBytes.forEach(Module.tapwayUnpack);
  tapwayFirstBytes = [];
  // The page's file system stands for the repository's root (/assets,
  // /scenarios): a scenario's screenshot goes to build/ as on the desktop.
  FS.mkdir('/build');
  var dir = Module.tapwayStoreDir;
  try {
    if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
    FS.mkdir(dir);
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    Module.tapwayStore = 'unavailable: ' + e.message;
    return;
  }
  addRunDependency('tapway-progress');
  FS.syncfs(true, function (err) {
    Module.tapwayStore = err ? 'unavailable: ' + err : 'ready';
    removeRunDependency('tapway-progress');
  });
});

(function () {
  var again = false;
  Module.tapwaySync = function () {
    if (Module.tapwayStore !== 'ready') return;
    if (Module.tapwaySyncing) {
      again = true;  // a save while the last one is still being written
      return;
    }
    Module.tapwaySyncing = true;
    FS.syncfs(false, function (err) {
      Module.tapwaySyncing = false;
      Module.tapwaySyncs++;
      if (err) console.warn('tapway: progress not written to the browser storage: ' + err);
      if (again) {
        again = false;
        Module.tapwaySync();
      }
    });
  };
})();
