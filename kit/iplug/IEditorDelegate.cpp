#include "kit/iplug/IEditorDelegate.h"

namespace iplug
{
IEditorDelegate::IEditorDelegate(int nParams)
  : mNParams(nParams > 0 ? nParams : 0)
  , mParams(std::make_unique<IParam[]>(static_cast<size_t>(mNParams)))
{
}

IEditorDelegate::~IEditorDelegate() = default;

IParam* IEditorDelegate::GetParam(int paramIdx)
{
  return paramIdx >= 0 && paramIdx < mNParams ? &mParams[paramIdx] : nullptr;
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const
{
  return paramIdx >= 0 && paramIdx < mNParams ? &mParams[paramIdx] : nullptr;
}

void IEditorDelegate::OnParamChange(int paramIdx, EParamSource, int) { OnParamChange(paramIdx); }

void IEditorDelegate::OnParamReset(EParamSource source)
{
  for (int i = 0; i < mNParams; ++i)
    OnParamChange(i, source);
}

void IEditorDelegate::OnUIOpen()
{
  for (int i = 0; i < mNParams; ++i)
    SendParameterValueFromDelegate(i, mParams[i].GetNormalized(), true);
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  param->SetNormalized(normalizedValue);
  OnParamChange(paramIdx, kUI);
}

void IEditorDelegate::SetEditorSize(int width, int height)
{
  mEditorWidth = width;
  mEditorHeight = height;
}

void IEditorDelegate::SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
  mMinWidth = minWidth;
  mMaxWidth = maxWidth;
  mMinHeight = minHeight;
  mMaxHeight = maxHeight;
}
} // namespace iplug
