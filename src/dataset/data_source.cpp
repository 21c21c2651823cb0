/*
 * Relays a dataset's data events to views. TDataSet calls TDataSource::DataEvent, which passes
 * each event to the registered TDataLink objects through NotifyLinks and then fires the source's
 * own handlers. The source and its links keep each other's pointers in step:
 * TDataLink::SetDataSource and its destructor edit the source's FLinks, and the source's
 * destructor clears each link's FDataSource. State flows from the dataset into FState and from
 * there into each link's FActive and FEditing flags, so a deUpdateState event is recomputed at
 * every level rather than forwarded as data.
 */
#include "dataset/data_source.h"

#include <algorithm>

#include "dataset/dataset.h"

namespace orvane {

TDataSource::TDataSource(TDataSet* dataSet) {
  SetDataSet(dataSet);
}

TDataSource::~TDataSource() {
  if (FDataSet != nullptr) FDataSet->RemoveDataSource(this);
  FDataSet = nullptr;
  // Iterates a copy because UpdateState runs each link's virtual ActiveChanged, whose code may
  // attach or detach links and so change FLinks; each link loses its source and turns inactive.
  const std::vector<TDataLink*> links = FLinks;
  for (TDataLink* link : links) {
    link->FDataSource = nullptr;
    link->UpdateState();
  }
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  // Checked before detaching from the old dataset, so a refused dataset leaves the source attached
  // as it was.
  if (IsLinkedTo(dataSet)) DatabaseError(kMsgCircularDataLink);
  if (FDataSet != nullptr) FDataSet->RemoveDataSource(this);
  FDataSet = dataSet;
  if (FDataSet != nullptr) FDataSet->AddDataSource(this);
  UpdateState();
}

void TDataSource::SetEnabled(bool enabled) {
  FEnabled = enabled;
  UpdateState();
}

// Walks the master chain from dataSet to the source it follows, then to that source's dataset, and
// so on; e.g. when A follows S1 on B and B follows this source, IsLinkedTo(A) reaches this at the
// second step.
bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const {
  while (dataSet != nullptr) {
    const TDataSource* source = dataSet->GetDataSource();
    if (source == nullptr) break;
    if (source == this) return true;
    dataSet = source->DataSet();
  }
  return false;
}

// Called from the dataset's destructor; it does not call RemoveDataSource because that dataset is
// being destroyed.
void TDataSource::DetachDataSet() {
  FDataSet = nullptr;
  UpdateState();
}

void TDataSource::UpdateState() {
  const TDataSetState state =
      FEnabled && FDataSet != nullptr ? FDataSet->State() : TDataSetState::dsInactive;
  // Events fire only on a real change of state, so repeated deUpdateState events for the same
  // state are silent.
  if (state == FState) return;
  const TDataSetState previous = FState;
  FState = state;
  NotifyLinks(TDataEvent::deUpdateState, nullptr, 0);
  if (OnStateChange) OnStateChange(*this);
  // On leaving dsInactive for any state, OnDataChange also fires with nullptr so the listener
  // reads the whole record once.
  if (previous == TDataSetState::dsInactive && OnDataChange) OnDataChange(*this, nullptr);
}

void TDataSource::DataEvent(TDataEvent event, const TField* field, int info) {
  if (event == TDataEvent::deUpdateState) {
    UpdateState();
    return;
  }
  // Data events are dropped while the source is inactive, for example while disabled, even when
  // the dataset is open.
  if (FState == TDataSetState::dsInactive) return;
  NotifyLinks(event, field, info);
  switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
      if (OnDataChange) {
        // Only a field change passes its field; record, scroll, dataset and layout changes pass
        // nullptr.
        OnDataChange(*this, event == TDataEvent::deFieldChange ? field : nullptr);
      }
      break;
    case TDataEvent::deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

void TDataSource::NotifyLinks(TDataEvent event, const TField* field, int info) {
  // Iterates a copy because a link's handler may attach or detach links, which would invalidate
  // iteration over FLinks itself.
  const std::vector<TDataLink*> links = FLinks;
  for (TDataLink* link : links) {
    // A link detached by an earlier one in this round is not notified.
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) {
      link->DataEvent(event, field, info);
    }
  }
}

TDataLink::~TDataLink() {
  if (FDataSource != nullptr) {
    auto& links = FDataSource->FLinks;
    // Erases every occurrence of this link so the source never calls back into a destroyed link.
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == FDataSource) return;
  if (FDataSource != nullptr) {
    auto& links = FDataSource->FLinks;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  FDataSource = source;
  // Appended at the end, so links are notified in the order they attached.
  if (FDataSource != nullptr) FDataSource->FLinks.push_back(this);
  UpdateState();
}

TDataSet* TDataLink::DataSet() const {
  return FDataSource != nullptr ? FDataSource->DataSet() : nullptr;
}

void TDataLink::UpdateState() {
  const TDataSetState state =
      FDataSource != nullptr ? FDataSource->State() : TDataSetState::dsInactive;
  const bool active = state != TDataSetState::dsInactive;
  // dsSetKey counts as editing along with edit and insert.
  const bool editing = state == TDataSetState::dsEdit || state == TDataSetState::dsInsert ||
                       state == TDataSetState::dsSetKey;
  // ActiveChanged runs before EditingChanged; e.g. going from dsEdit to dsInactive calls
  // ActiveChanged and then EditingChanged.
  if (active != FActive) {
    FActive = active;
    ActiveChanged();
  }
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, const TField* field, int info) {
  if (event == TDataEvent::deUpdateState) {
    UpdateState();
    return;
  }
  // Inactive links receive only state updates, handled above.
  if (!FActive) return;
  switch (event) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      // Suppressed while this link's own UpdateData runs; both field and record changes reach
      // RecordChanged with the event's field.
      if (!FUpdating) RecordChanged(field);
      break;
    case TDataEvent::deDataSetChange:
      DataSetChanged();
      break;
    case TDataEvent::deDataSetScroll:
      DataSetScrolled(info);
      break;
    case TDataEvent::deLayoutChange:
      LayoutChanged();
      break;
    case TDataEvent::deUpdateRecord: {
      // Field changes made by UpdateData itself are not echoed back to this link.
      struct TUpdating {
        bool& Flag;
        ~TUpdating() { Flag = false; }
      } updating{FUpdating};
      // The guard resets the flag also when UpdateData raises, so a refused post does not leave
      // the link ignoring later record changes.
      FUpdating = true;
      UpdateData();
      break;
    }
    case TDataEvent::deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case TDataEvent::deUpdateState:
      break;
  }
}

}  // namespace orvane
