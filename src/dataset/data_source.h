#pragma once
// Data sources and data links: how views (grids, navigators, edits, selections) learn what a
// dataset does.
//
// TDataSource connects one dataset (not owned) to any number of TDataLink objects (not owned)
// and passes the dataset's data events on to them while it is Enabled. Its own events tell a
// single listener about state changes (OnStateChange), data changes (OnDataChange: the field
// that changed, or nullptr when the record or position changed as a whole) and the moment
// pending edits must be written (OnUpdateData). Its State is the dataset's, or dsInactive when
// disabled or without a dataset.
//
// TDataLink is the base class of a view's link: it follows one data source and turns the
// events into calls of its virtual operations:
//   ActiveChanged     the dataset opened or closed (Active), or the link was attached/detached;
//   EditingChanged    edit or insert state began or ended (Editing);
//   DataSetChanged    records must be re-read (default: RecordChanged(nullptr));
//   DataSetScrolled   the active record moved by distance records (default: DataSetChanged);
//   LayoutChanged     field properties shown by views changed (default: DataSetChanged);
//   RecordChanged     a field (or, with nullptr, the whole active record) changed;
//   UpdateData        write pending edits into the fields, before a post;
//   CheckBrowseMode   the dataset is about to leave the current record.
// Only UpdateData and CheckBrowseMode may raise (to refuse leaving the record); the others run
// while the dataset cleans up and must not raise.
//
// Lifetimes: a data source or link may be destroyed before or after its dataset; each detaches
// itself. SetDataSet raises "Circular datalinks are not allowed" when the dataset follows this
// source, directly or through others (TDataSet::GetDataSource).

#include <functional>
#include <vector>

#include "dataset/db_types.h"

namespace orvane {

class TDataLink;
class TDataSet;
class TField;

class TDataSource {
 public:
  explicit TDataSource(TDataSet* dataSet = nullptr);
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  TDataSetState State() const { return FState; }
  // True when dataSet follows this source, directly or through others.
  bool IsLinkedTo(const TDataSet* dataSet) const;

  std::function<void(TDataSource&)> OnStateChange;
  std::function<void(TDataSource&, const TField*)> OnDataChange;
  std::function<void(TDataSource&)> OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent event, const TField* field, int info);
  void NotifyLinks(TDataEvent event, const TField* field, int info);
  void UpdateState();
  void DetachDataSet();

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FLinks;
  TDataSetState FState = TDataSetState::dsInactive;
  bool FEnabled = true;
};

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* source);
  // The source's dataset; nullptr without a source.
  TDataSet* DataSet() const;
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }

 protected:
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(const TField* /*field*/) {}
  virtual void UpdateData() {}
  virtual void CheckBrowseMode() {}

 private:
  friend class TDataSource;

  void DataEvent(TDataEvent event, const TField* field, int info);
  void UpdateState();

  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FUpdating = false;
};

}  // namespace orvane
