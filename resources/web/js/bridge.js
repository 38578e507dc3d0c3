// The functions the instrument calls in the page, defined by a classic script so they exist
// as soon as the page's markup is parsed. They hand every call to the page's module once it
// has attached; calls that come earlier wait in a short queue. Posting goes through the
// kit's IPlugSendMsg, and nothing happens (and nothing throws) when the page runs without it.
(function () {
  'use strict';
  var kQueueLimit = 512;
  var kDescriptionTag = -1;
  // The display feeds (spectrum frames, MIDI, grain reports and scope snapshots) are only of
  // the moment; the description, values and states that come with them must all arrive.
  var kGrainReportTag = 2;
  var kScopeTag = 9;
  var queue = [];
  var handler = null;

  function isDisplayFeed(entry) {
    var name = entry[0];
    var tag = Number(entry[1][0]);
    return name === 'SCMFD' || name === 'SMMFD' || (name === 'SAMFD' && (tag === kGrainReportTag || tag === kScopeTag));
  }

  function isDescription(entry) {
    return entry[0] === 'SAMFD' && Number(entry[1][0]) === kDescriptionTag;
  }

  // A full queue gives up its oldest display feed, or else its oldest call other than the
  // parameter description, without which the page has no controls.
  function makeRoom() {
    var victim = -1;
    for (var i = 0; i < queue.length && victim < 0; i++) {
      if (isDisplayFeed(queue[i])) victim = i;
    }
    for (var j = 0; j < queue.length && victim < 0; j++) {
      if (!isDescription(queue[j])) victim = j;
    }
    queue.splice(Math.max(victim, 0), 1);
  }

  function deliver(name, args) {
    if (handler) {
      handler(name, args);
      return;
    }
    if (queue.length >= kQueueLimit) makeRoom();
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
