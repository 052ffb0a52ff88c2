// The game's data folder in the browser: /data, kept in IndexedDB. Given to the module with --pre-js.
//
// The profile and the journal live in /data/fieldhop (the per-user folder under XDG_DATA_HOME=/data, as
// on the desktop). Before main runs, what IndexedDB holds is loaded, so the store opens on the saved
// profile. Afterwards every change to the folder (a checkpoint's transaction, a journal line) is written
// back once the frame that made it is over: one write to IndexedDB at a time, a change made during one
// waiting for it to finish and then going in the next, so none overlaps another and none is lost.
Module['preRun'] = [].concat(Module['preRun'] || [], function fieldhopData() {
  const root = '/data';
  ENV['XDG_DATA_HOME'] = root;
  FS.mkdir(root);
  FS.mount(IDBFS, {}, root);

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
    if (queued || typeof path !== 'string' || !path.startsWith(root + '/')) return;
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
    removeRunDependency('fieldhop-data');
  });
});
