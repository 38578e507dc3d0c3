// The functions the instrument calls in the page, defined by a classic script so they exist
// as soon as the page's markup is parsed. They hand every call to the page's module once it
// has attached; calls that come earlier wait in a short queue. Posting goes through the
// kit's IPlugSendMsg, and nothing happens (and nothing throws) when the page runs without it.
(function () {
  'use strict';
  var kQueueLimit = 512;
  var queue = [];
  var handler = null;

  function deliver(name, args) {
    if (handler) {
      handler(name, args);
      return;
    }
    if (queue.length >= kQueueLimit) queue.shift();
    queue.push([name, args]);
  }

  window.SPVFD = function (paramIdx, value) { deliver('SPVFD', [paramIdx, value]); };
  window.SCVFD = function (ctrlTag, value) { deliver('SCVFD', [ctrlTag, value]); };
  window.SCMFD = function (ctrlTag, msgTag, dataSize, data) { deliver('SCMFD', [ctrlTag, msgTag, dataSize, data]); };
  window.SAMFD = function (msgTag, dataSize, data) { deliver('SAMFD', [msgTag, dataSize, data]); };
  window.SMMFD = function (status, data1, data2) { deliver('SMMFD', [status, data1, data2]); };
  window.SetVersionLabel = function (text) { deliver('SetVersionLabel', [text]); };
  window.EnablePluginFit = function () { deliver('EnablePluginFit', []); };

  window.OndavelBridge = {
    attach: function (fn) {
      handler = fn;
      var pending = queue;
      queue = [];
      for (var i = 0; i < pending.length; i++) fn(pending[i][0], pending[i][1]);
    },
    post: function (message) {
      if (typeof window.IPlugSendMsg === 'function') window.IPlugSendMsg(message);
    },
  };
})();
