// IEditorDelegate: the side of a plug-in that its editor (the web page) talks to. It owns the
// parameters, forwards their changes to OnParamChange, holds the editor size and its limits,
// and declares the messages in both directions; the web-view delegate implements the ones
// that reach the page.
#pragma once

#include "kit/iplug/IParam.h"
#include "kit/iplug/IPlugConstants.h"
#include "kit/iplug/IPlugStructs.h"

#include <memory>

namespace iplug
{
// The wrapper's view that holds the open editor (the web view's parent). The editor delegate
// places it when the window around the editor gets a new size.
class IEditorView
{
public:
  // In the coordinates of the view's own parent.
  virtual void SetEditorViewFrame(int x, int y, int width, int height) = 0;

protected:
  ~IEditorView() = default;
};

class IEditorDelegate
{
public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // Parameters, fixed in number at construction.
  int NParams() const { return mNParams; }
  // Null for an index outside 0 .. NParams() - 1.
  IParam* GetParam(int paramIdx);
  const IParam* GetParam(int paramIdx) const;

  // Called after a parameter's value has been stored. The three-argument form forwards to
  // the one-argument form.
  virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
  virtual void OnParamChange(int /*paramIdx*/) {}
  // OnParamChange(i, source) for every parameter in index order.
  virtual void OnParamReset(EParamSource source);

  // A message from the editor; true when the plug-in handled it.
  virtual bool OnMessage(int /*msgTag*/, int /*ctrlTag*/, int /*dataSize*/, const void* /*pData*/) { return false; }
  // The editor has opened: sends every parameter's normalised value to it.
  virtual void OnUIOpen();

  // Editor (page) to plug-in.
  // Sets a parameter from a normalised value and calls OnParamChange with the UI source; an
  // index outside the parameters is ignored.
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  virtual void BeginInformHostOfParamChangeFromUI(int /*paramIdx*/) {}
  virtual void EndInformHostOfParamChangeFromUI(int /*paramIdx*/) {}
  virtual void SendArbitraryMsgFromUI(int /*msgTag*/, int /*ctrlTag*/ = kNoTag, int /*dataSize*/ = 0,
                                      const void* /*pData*/ = nullptr)
  {
  }
  virtual void SendMidiMsgFromUI(const IMidiMsg& /*msg*/) {}
  // A message for the plug-in arrived whose payload could not be decoded; by default it is
  // dropped.
  virtual void OnUndecodableMsgFromUI(int /*msgTag*/, int /*ctrlTag*/) {}
  virtual bool OnKeyDown(const IKeyPress& /*key*/) { return false; }
  virtual bool OnKeyUp(const IKeyPress& /*key*/) { return false; }

  // Plug-in to editor (page). Nothing happens here; the web-view delegate sends them.
  virtual void SendControlValueFromDelegate(int /*ctrlTag*/, double /*normalizedValue*/) {}
  virtual void SendControlMsgFromDelegate(int /*ctrlTag*/, int /*msgTag*/, int /*dataSize*/ = 0,
                                          const void* /*pData*/ = nullptr)
  {
  }
  virtual void SendArbitraryMsgFromDelegate(int /*msgTag*/, int /*dataSize*/ = 0, const void* /*pData*/ = nullptr) {}
  virtual void SendMidiMsgFromDelegate(const IMidiMsg& /*msg*/) {}
  virtual void SendParameterValueFromDelegate(int /*paramIdx*/, double /*value*/, bool /*normalized*/) {}

  // The editor's window.
  virtual void* OpenWindow(void* /*pParent*/) { return nullptr; }
  virtual void CloseWindow() {}
  // The window that holds the editor has a new size.
  virtual void OnParentWindowResize(int /*width*/, int /*height*/) {}
  // The wrapper's view around the open editor, or null; the wrapper sets it while the editor
  // is open and clears it before the view goes.
  void SetEditorView(IEditorView* view) { mEditorView = view; }
  IEditorView* GetEditorView() const { return mEditorView; }
  // The editor asks for a new size; needsPlatformResize asks the wrapper to resize the window
  // too. True when the request was accepted. The stored editor size is not changed here.
  virtual bool EditorResizeFromUI(int /*viewWidth*/, int /*viewHeight*/, bool /*needsPlatformResize*/) { return false; }
  // Moves width and height onto the sizes the plug-in allows; true when neither changed.
  virtual bool ConstrainEditorResize(int& /*width*/, int& /*height*/) const { return true; }

  // Editor size and its limits (main thread).
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  void SetEditorSize(int width, int height);
  void SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight);
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }

private:
  int mNParams;
  std::unique_ptr<IParam[]> mParams;
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  int mMinWidth = 0;
  int mMaxWidth = 0;
  int mMinHeight = 0;
  int mMaxHeight = 0;
  IEditorView* mEditorView = nullptr;
};
} // namespace iplug
