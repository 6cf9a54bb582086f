// Runs before the game starts in the page: the saved progress lives in the
// browser's IndexedDB, mirrored into a folder of the in-memory file system
// (IDBFS). The folder is filled from IndexedDB before the game's main runs;
// Module.tapwaySync writes it back (after every save, and when the page is
// hidden or left).
Module.tapwayStoreDir = '/progress';
Module.tapwayStore = 'loading';
Module.tapwaySyncs = 0;  // syncs finished, for the page's tests
Module.tapwaySyncing = false;
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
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
