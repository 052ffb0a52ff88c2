// The game's data folder in the browser, kept in IndexedDB, and its standard error. Given to the module
// with --pre-js.
//
// The profile and the journal live in /data/fieldhop (the per-user folder under XDG_DATA_HOME=/data, as
// on the desktop). Before main runs, what IndexedDB holds is loaded, so the store opens on the saved
// profile. Afterwards every change to the folder (a checkpoint's transaction, a journal line) is written
// back once the frame that made it is over: one write to IndexedDB at a time, a change made during one
// waiting for it to finish and then going in the next, so none overlaps another and none is lost.

// Standard error goes to the console line by line, as a file and not a terminal: the bot's progress
// line, which a terminal redraws in place, is then not written as a thousand updates on one line.
if (!Module['stderr']) {
  let bytes = [];
  Module['stderr'] = function(byte) {
    if (byte === null || byte === 10) {
      if (byte === 10 || bytes.length) err(UTF8ArrayToString(bytes, 0));
      bytes = [];
    } else {
      bytes.push(byte);
    }
  };
}

Module['preRun'] = [].concat(Module['preRun'] || [], function fieldhopData() {
  const root = '/data';
  ENV['XDG_DATA_HOME'] = root;
  FS.mkdir(root);
  // Without IndexedDB (node, a browser that refuses it) the folder lives in memory, for this run only.
  if (typeof indexedDB === 'undefined') {
    err('fieldhop: no IndexedDB here: the profile is kept for this run only');
    return;
  }
  FS.mount(IDBFS, {}, root);
  // A write is kept only once it is on the disk: Chrome's default, relaxed, lets a killed browser lose
  // what it had already called written. Only the data folder's database is asked for more.
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function(stores, mode, options) {
    if (this.name === root && mode === 'readwrite' && options === undefined) options = {durability: 'strict'};
    return options === undefined ? transaction.call(this, stores, mode) : transaction.call(this, stores, mode, options);
  };

  // Loading what IndexedDB holds writes the files here too; those writes must not be written back, or a
  // write-back begun halfway through the load would take the files not yet loaded for deleted ones.
  let loaded = false;
  let writing = false;
  let again = false;
  let queued = false;
  const write = function() {
    if (writing) {
      again = true;
      return;
    }
    writing = true;
    FS.syncfs(false, function(error) {
      writing = false;
      if (error) err('fieldhop: cannot keep /data in the browser\'s storage: ' + error);
      if (again) {
        again = false;
        write();
      }
    });
  };
  // After the frame: a transaction's writes all land in one go.
  const changed = function(path) {
    if (!loaded || queued || typeof path !== 'string' || !path.startsWith(root + '/')) return;
    queued = true;
    Promise.resolve().then(function() {
      queued = false;
      write();
    });
  };
  const watch = function(name, pathOf) {
    const original = FS[name];
    FS[name] = function() {
      const result = original.apply(this, arguments);
      changed(pathOf.apply(null, arguments));
      return result;
    };
  };
  watch('write', function(stream) { return stream && stream.path; });
  watch('truncate', function(path) { return typeof path === 'string' ? FS.lookupPath(path).path : path; });
  watch('ftruncate', function(fd) { const stream = FS.getStream(fd); return stream && stream.path; });
  watch('unlink', function(path) { return FS.lookupPath(PATH.dirname(path)).path + '/'; });
  watch('rename', function(from, to) { return FS.lookupPath(PATH.dirname(to)).path + '/'; });
  watch('mkdir', function(path) { return path; });

  addRunDependency('fieldhop-data');
  FS.syncfs(true, function(error) {
    if (error) err('fieldhop: cannot read /data from the browser\'s storage: ' + error);
    loaded = true;
    removeRunDependency('fieldhop-data');
  });
});
